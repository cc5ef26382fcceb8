// The one way into the play screen's private records, for the tests and the
// scripted tour to look at them: every accessor hands them out read-only.
#pragma once
#include "desk/play/play_scene.hpp"

namespace desk {

// Every accessor takes a const scene and reads its private members, which works because playScene
// names this struct as a friend. Members held by value come back as const references, valid only
// while the scene lives; session, welcome and social come back as shared pointers to const. The
// friendship stops at playScene, so what a part keeps for itself is reached through that part's
// own public accessor, such as zoneMap() or known(). Nothing is copied out, so a kept reference
// shows later changes too.
struct playPeek {
    static const game::World& w(const playScene& s) { return s.w; }
    // A caller that keeps this pointer keeps the session alive past the scene, while references
    // taken from the same scene dangle by then.
    static std::shared_ptr<const playSession> session(const playScene& s) { return s.session; }
    static const platform::Context& visit(const playScene& s) { return s.visit; }
    static const noticeBoard& notices(const playScene& s) { return s.notices; }
    static const camera& cam(const playScene& s) { return s.cam; }
    static const sidePanel& side(const playScene& s) { return s.side; }
    static const playDialog& dlg(const playScene& s) { return s.dlg; }
    static const richPictures& pics(const playScene& s) { return s.pics; }
    static std::shared_ptr<const welcomeLayer> welcome(const playScene& s) { return s.welcome; }
    static std::shared_ptr<const socialWindow> social(const playScene& s) { return s.social; }
    static const researchWindow& research(const playScene& s) { return s.research; }
    static const settlerMapWindow& settlerZoneMap(const playScene& s) { return s.settlerPart.zoneMap(); }
    // The map is const here, so operator[] does not compile: look a castle up with find or at, by
    // the (x, y) pair of its cell, not of the tile an order is for.
    static const terrainOrders::answers& terrain(const playScene& s) { return s.terrainPart.known(); }
    static const troopMarkers& markers(const playScene& s) { return s.markers; }
    static const navBar& nav(const playScene& s) { return s.navPart.bar(); }
    static const recentActivity& activity(const playScene& s) { return s.activityPart.page(); }
    static const feedbackOverlay& feedback(const playScene& s) { return s.feedbackPart.overlay(); }
    static const mapView& view(const playScene& s) { return s.view; }
    static const worldMap& worldOverlay(const playScene& s) { return s.worldOverlay; }
    // The parts that own a feature's state and orders.
    static const terrainOrders& terrainPart(const playScene& s) { return s.terrainPart; }
    static const settlerOrders& settlerPart(const playScene& s) { return s.settlerPart; }
    static const demolitionOrders& demolitionPart(const playScene& s) { return s.demolitionPart; }
    static const castleNaming& castleNamePart(const playScene& s) { return s.castleNamePart; }
    static const adminTools& adminPart(const playScene& s) { return s.adminPart; }
    static const activityReader& activityPart(const playScene& s) { return s.activityPart; }
    static const feedbackWiring& feedbackPart(const playScene& s) { return s.feedbackPart; }
    static const navWiring& navPart(const playScene& s) { return s.navPart; }
    static const actionLists& actionPart(const playScene& s) { return s.actionPart; }
    static const worksPanel& worksPart(const playScene& s) { return s.worksPart; }
    static const troopOrders& troopPart(const playScene& s) { return s.troopPart; }
    static const mapPainter& paintPart(const playScene& s) { return s.paintPart; }
};

}  // namespace desk
