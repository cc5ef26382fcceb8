// The one way into the play screen's private records, for the tests and the
// scripted tour that set them up and look at them.
#pragma once
#include "desk/play/play_scene.hpp"

namespace desk {

struct playPeek {
    static const game::World& w(const playScene& s) { return s.w; }
    static std::shared_ptr<playSession>& session(playScene& s) { return s.session; }
    static const platform::Context& visit(const playScene& s) { return s.visit; }
    static noticeBoard& notices(playScene& s) { return s.notices; }
    static camera& cam(playScene& s) { return s.cam; }
    static sidePanel& side(playScene& s) { return s.side; }
    static playDialog& dlg(playScene& s) { return s.dlg; }
    static const richPictures& pics(const playScene& s) { return s.pics; }
    static std::shared_ptr<welcomeLayer>& welcome(playScene& s) { return s.welcome; }
    static std::shared_ptr<socialWindow>& social(playScene& s) { return s.social; }
    static researchWindow& research(playScene& s) { return s.research; }
    static const settlerMapWindow& settlerZoneMap(const playScene& s) { return s.settlerPart.zoneMap(); }
    static const terrainOrders::answers& terrain(const playScene& s) { return s.terrainPart.known(); }
    static troopMarkers& markers(playScene& s) { return s.markers; }
    static const navBar& nav(const playScene& s) { return s.navPart.bar(); }
    static const recentActivity& activity(const playScene& s) { return s.activityPart.page(); }
    static const feedbackOverlay& feedback(const playScene& s) { return s.feedbackPart.overlay(); }
    static mapView& view(playScene& s) { return s.view; }
    static worldMap& worldOverlay(playScene& s) { return s.worldOverlay; }
    // The parts that own a feature's state and orders.
    static terrainOrders& terrainPart(playScene& s) { return s.terrainPart; }
    static settlerOrders& settlerPart(playScene& s) { return s.settlerPart; }
    static demolitionOrders& demolitionPart(playScene& s) { return s.demolitionPart; }
    static castleNaming& castleNamePart(playScene& s) { return s.castleNamePart; }
    static adminTools& adminPart(playScene& s) { return s.adminPart; }
    static activityReader& activityPart(playScene& s) { return s.activityPart; }
    static const feedbackWiring& feedbackPart(const playScene& s) { return s.feedbackPart; }
    static const navWiring& navPart(const playScene& s) { return s.navPart; }
    static actionLists& actionPart(playScene& s) { return s.actionPart; }
    static worksPanel& worksPart(playScene& s) { return s.worksPart; }
    static troopOrders& troopPart(playScene& s) { return s.troopPart; }
    static mapPainter& paintPart(playScene& s) { return s.paintPart; }
};

}  // namespace desk
