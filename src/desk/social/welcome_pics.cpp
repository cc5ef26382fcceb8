// The welcome editor's picture panel: the world's picture store listed,
// pictures added from a typed path or from files dropped on the window (raw
// bytes, checked by content), references put into the text, unused pictures
// deleted one by one or all at once.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>
#include "platform/json.hpp"

#include "core/game/http.hpp"
#include "desk/game.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/welcome.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/marks/rich_marks.hpp"
#include "desk/ui/textarea.hpp"
#include "platform/gfx/input.hpp"
#include "platform/jsonrec.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

namespace desk {

std::function<platform::Expect<nlohmann::json>(const platform::Context&, const std::string&, const std::string&,
                                               const std::string&, const std::string&)>
    picPost = [](const platform::Context& ctx, const std::string& url, const std::string& token,
                 const std::string& contentType, const std::string& bytes) -> platform::Expect<nlohmann::json> {
    nlohmann::json answer = nlohmann::json::object();
    auto read = [&answer](std::string_view text) -> platform::Status {
        QV_TRY(auto doc, platform::parseJSON(text));
        // As every world call reads it: null is an answer without keys.
        if (doc.is_null()) return {};
        if (!doc.is_object()) return platform::fail("images: the answer is not an object");
        answer = std::move(doc);
        return {};
    };
    QV_TRY_STATUS(game::PostBytes(ctx.withTimeout(picUploadLimit), url, token, contentType, bytes, read));
    return answer;
};

std::function<droppedNow()> droppedFiles = [] {
    const auto& in = platform::gfx::input();
    return droppedNow{.files = in.dropped, .drop = in.drop};
};

void welcomeLayer::picSay(std::string text, bool bad) {
    wel.picMsg = std::move(text);
    wel.picBad = bad;
}

void welcomeLayer::loadPicList() {
    if (wel.picsBusy) return;
    readPicList(nullptr);
}

void welcomeLayer::readPicList(std::function<void(welcomeLayer&, bool)> then) {
    if (then) afterList.push_back(std::move(then));
    wel.picsBusy = true;
    // The store's list, whichever editor is open when it comes.
    port.rest("GET", "/api/images", std::nullopt,
              wel.lists.bind(weak_from_this(), [](welcomeLayer& self, const nlohmann::json& answer,
                                                  const platform::Error& err) {
                  welcomeState& wel = self.wel;
                  wel.picsBusy = false;
                  if (err) {
                      self.picSay(picStoreMsg(err), true);
                  } else {
                      wel.pics = parsePicList(answer);
                      wel.picsLoaded = true;
                  }
                  // Each waits for a read started after it asked: this one, or one it overtook.
                  for (auto& then : std::exchange(self.afterList, {})) then(self, !err);
              }));
}

void welcomeLayer::reloadPics() {
    wel.picsLoaded = false;
    readPicList(nullptr);
}

void welcomeLayer::insertAtCaret(std::string_view text) {
    if (!wel.edit) return;
    textArea& a = *wel.edit;
    a.ed.sync(a.text);
    a.ed.insert(a.text, platform::utf8::decode(text), welcomeMaxRunes);
}

void welcomeLayer::uploadPicture(const std::string& name, std::string bytes, std::string fromField) {
    std::vector<picUpload> one;
    one.push_back({.name = name, .bytes = std::move(bytes), .fromField = std::move(fromField)});
    queuePictures(std::move(one));
}

void welcomeLayer::queuePictures(std::vector<picUpload> ups, bool fresh) {
    if (ups.empty()) return;
    // A queue that ran dry has told its story: what comes next starts its own,
    // unless it is more of the same drop.
    if (fresh && wel.picQueue.empty() && wel.picsOut == 0) wel.picDone = {};
    for (auto& up : ups) {
        up.name = std::filesystem::path(up.name).filename().string();
        if (!up.fromField.empty()) wel.pathBusy = true;
        wel.picQueue.push_back(std::move(up));
    }
    startUploads();
}

void welcomeLayer::startUploads() {
    while (wel.picsOut < picUploadsAtOnce && !wel.picQueue.empty()) {
        picUpload up = std::move(wel.picQueue.front());
        wel.picQueue.pop_front();
        auto refuse = [this, &up](std::string why) {
            if (!up.fromField.empty()) wel.pathBusy = false;
            picFailed(up.name, std::move(why));
        };
        if (!up.path.empty()) {
            // Read only now, so the files waiting hold no bytes.
            auto bytes = readPictureFile(up.path);
            if (!bytes) {
                const auto& e = bytes.error();
                // Folders dropped with the pictures, and files that cannot be
                // read, pass without a word.
                if (!e.is(ErrPicTooLarge)) continue;
                refuse("A picture can be at most 512 KB.");
                continue;
            }
            up.bytes = std::move(*bytes);
        }
        if (up.bytes.empty() || up.bytes.size() > picUploadMax) {
            refuse("A picture can be at most 512 KB.");
            continue;
        }
        std::string type = sniffPicture(up.bytes);
        if (type.empty()) {
            refuse("Only PNG and JPEG pictures can be added.");
            continue;
        }
        if (sendPicture(up, std::move(type))) continue;
        // No task for it: while others are out it waits for the next to end;
        // with none out nothing would start it again, so it is told by its name.
        if (wel.picsOut > 0) {
            wel.picQueue.push_front(std::move(up));
            break;
        }
        refuse("The upload could not be started.");
    }
    if (!wel.picQueue.empty() || wel.picsOut > 0) sayPicTally();
}

bool welcomeLayer::sendPicture(picUpload& up, std::string type) {
    std::weak_ptr<welcomeLayer> weak = weak_from_this();
    const std::string alt = picAlt(up.name);
    auto started = port.background([weak, post = post, url = restURL(w.URL, "/api/images"), token = port.bearer(),
                                    type = std::move(type), bytes = up.bytes, alt,
                                    asked = wel.editor.joined(), name = up.name,
                                    fromField = up.fromField](const platform::Context& ctx) {
        auto got = std::make_shared<platform::Expect<nlohmann::json>>(picPost(ctx, url, token, type, bytes));
        if (!post) return;
        // An editor closed since then hears nothing of it.
        auto answered = latestSlot::guard(asked, weak, [got, alt, name, fromField](welcomeLayer& self) {
            if (!self.wel.editing) return;
            --self.wel.picsOut;
            if (!fromField.empty()) self.wel.pathBusy = false;
            if (!*got) {
                self.picFailed(name, uploadMsg(got->error()));
            } else {
                // The path goes once its picture is in, unless another was typed meanwhile.
                if (!fromField.empty() && ui().kit.value(welPathID) == fromField) ui().kit.setValue(welPathID, "");
                self.wel.picDone.added.push_back(name);
                const auto& answer = **got;
                const std::string id = answer.is_object() ? js(jat(answer, "id")) : std::string();
                // Only an id of the store's own form goes into the text.
                if (picIdOK(id)) self.insertAtCaret(picRef(alt, id));
            }
            self.startUploads();
            self.sayPicTally();
            // The list is asked once the queue is through, not after each picture.
            if (self.wel.picsOut == 0 && self.wel.picQueue.empty()) self.reloadPics();
        });
        post([weak, asked, stored = got->has_value(), answered = std::move(answered)] {
            answered();
            // An editor opened since lists what the world holds now.
            if (auto self = weak.lock(); self && stored && self->wel.editing && !asked.current()) self->reloadPics();
        });
    });
    if (!started) return false;
    up.bytes.clear();
    up.bytes.shrink_to_fit();
    ++wel.picsOut;
    return true;
}

void welcomeLayer::picFailed(const std::string& name, std::string why) {
    wel.picDone.failed.emplace_back(name, std::move(why));
    sayPicTally();
}

void welcomeLayer::sayPicTally() {
    picSay(picTallyLine(wel.picDone, wel.picQueue.size() + std::size_t(std::max(wel.picsOut, 0))),
           !wel.picDone.failed.empty());
}

void welcomeLayer::addPictureFromPath(std::string_view typed) {
    const std::string path = cleanPicPath(typed);
    if (path.empty()) {
        picSay("Type the path of a picture file, or drop one on the window.", true);
        return;
    }
    auto bytes = readPictureFile(path);
    if (!bytes) {
        const auto& e = bytes.error();
        picSay(e.is(ErrPicMissing)    ? "That file cannot be found."
               : e.is(ErrPicTooLarge) ? "A picture can be at most 512 KB."
                                      : "That file cannot be read.",
               true);
        return;
    }
    uploadPicture(path, std::move(*bytes), std::string(typed));
}

void welcomeLayer::takeDroppedPictures() {
    if (!droppedFiles) return;
    droppedNow now = droppedFiles();
    if (now.files.empty()) return;
    // The window hands on a drop's files a frame apart, and the queue may run
    // dry in between (a file refused at once, a quick answer): one drop is
    // still one account.
    const bool fresh = wel.picDrop != now.drop;
    wel.picDrop = now.drop;
    std::vector<picUpload> ups;
    for (auto& path : now.files) ups.push_back({.name = path, .path = path});
    queuePictures(std::move(ups), fresh);
}

void welcomeLayer::askDeletePicture(const std::string& id) {
    if (!picIdOK(id)) return;
    std::weak_ptr<welcomeLayer> weak = weak_from_this();
    port.ask("Delete picture", dialogLines({"Delete this picture?", "Nothing in the game uses it. This cannot be undone."}),
             {{"Delete",
               [weak, id, asked = wel.editor.joined()] {
                   auto self = weak.lock();
                   if (!self || !asked.current() || self->wel.deleting || self->picUsed(id)) return;
                   self->wel.deleting = true;
                   self->wel.going.push_back(id);
                   // Answered whichever editor is open then: the guards last till it comes.
                   self->port.rest("DELETE", "/api/images/" + id, std::nullopt,
                                   [weak, id, asked](const nlohmann::json&, const platform::Error& err) {
                                       auto self = weak.lock();
                                       if (!self) return;
                                       self->deleteEnded(id, err);
                                       if (err && !picGone(err)) self->sayDeleted(asked, picStoreMsg(err), true);
                                       else self->sayDeleted(asked, "Deleted.", false);
                                       self->doneDeleting();
                                   });
               }},
              {"Cancel", nullptr}});
}

bool welcomeLayer::shows(shownIn& in, const std::string& text, const std::string& id) {
    if (!in.made || in.text != text) {
        in.ids = richPictures(text);
        in.text = text;
        in.made = true;
    }
    return std::find(in.ids.begin(), in.ids.end(), id) != in.ids.end();
}

bool welcomeLayer::picUsed(const picRow& pic) const {
    if (pic.inUse) return true;
    // The saved message as this visit last had it, whatever the world's own reading.
    if (wel.doc && wel.doc->Set && shows(shownSaved, wel.doc->Text, pic.id)) return true;
    return wel.edit && shows(shownEdited, wel.edit->text, pic.id);
}

const picRow* welcomeLayer::listed(const std::string& id) const {
    auto row = std::find_if(wel.pics.pics.begin(), wel.pics.pics.end(), [&id](const picRow& p) { return p.id == id; });
    return row == wel.pics.pics.end() ? nullptr : &*row;
}

bool welcomeLayer::picUsed(const std::string& id) const {
    const picRow* row = listed(id);
    return row ? picUsed(*row) : picUsed(picRow{.id = id});
}

void welcomeLayer::deleteUnused(std::vector<std::string> counted, latestSlot::ticket asked) {
    wel.deleting = true;
    readPicList([counted = std::move(counted), asked = std::move(asked)](welcomeLayer& self, bool ok) {
        if (!ok) {
            // The read's refusal stands in the status. The panel's own read,
            // which this one may have overtaken, is asked again.
            self.wel.deleting = false;
            if (!self.wel.picsLoaded) self.reloadPics();
            return;
        }
        // What was counted and is still listed and unused: a picture shown
        // since, or gone meanwhile, stays out of it.
        auto sweep = std::make_shared<picSweep>();
        for (const auto& id : counted)
            if (const picRow* row = self.listed(id); row && !self.picUsed(*row)) sweep->ids.push_back(id);
        sweep->asked = asked;
        self.deleteEach(std::move(sweep));
    });
}

void welcomeLayer::deleteEach(std::shared_ptr<picSweep> sweep) {
    // The next picture still listed and unused now: one inserted or saved
    // into the message since the dialog is kept, one gone meanwhile passed over.
    auto keep = [this](const std::string& id) {
        const picRow* row = listed(id);
        return !row || picUsed(*row);
    };
    while (sweep->next < sweep->ids.size() && keep(sweep->ids[sweep->next])) ++sweep->next;
    if (sweep->next == sweep->ids.size()) {
        char said[64];
        std::snprintf(said, sizeof said, "Deleted %d picture(s).", sweep->deleted);
        if (sweep->failed.empty()) sayDeleted(sweep->asked, said, false);
        else sayDeleted(sweep->asked, sweep->deleted > 0 ? said + (" " + sweep->failed) : sweep->failed, true);
        doneDeleting();
        return;
    }
    const std::string id = sweep->ids[sweep->next++];
    wel.going.push_back(id);
    std::weak_ptr<welcomeLayer> weak = weak_from_this();
    port.rest("DELETE", "/api/images/" + id, std::nullopt,
              [weak, sweep, id](const nlohmann::json&, const platform::Error& err) {
                  auto self = weak.lock();
                  if (!self) return;
                  self->deleteEnded(id, err);
                  // Gone already, by another hand: passed over as one no longer listed.
                  if (!err) ++sweep->deleted;
                  else if (!picGone(err) && sweep->failed.empty()) sweep->failed = picStoreMsg(err);
                  self->deleteEach(sweep);
              });
}

void welcomeLayer::deleteEnded(const std::string& id, const platform::Error& err) {
    // Short of the world's answer the delete may reach it yet (the world
    // paused, the link slow): the picture stays going.
    if (err && !err.as<game::Error>()) return;
    std::erase(wel.going, id);
    if (err && !picGone(err)) return;
    port.forgetPicture(id);
    auto& rows = wel.pics.pics;
    auto row = std::find_if(rows.begin(), rows.end(), [&id](const picRow& p) { return p.id == id; });
    if (row != rows.end()) {
        wel.pics.bytes = std::max<std::int64_t>(0, wel.pics.bytes - row->size);
        rows.erase(row);
    }
    // A read out now may have been answered before the delete.
    if (wel.picsBusy) readPicList(nullptr);
}

void welcomeLayer::doneDeleting() {
    wel.deleting = false;
    reloadPics();
}

void welcomeLayer::sayDeleted(const latestSlot::ticket& asked, std::string text, bool bad) {
    if (wel.editing && asked.current()) picSay(std::move(text), bad);
    else if (bad) port.sayBad(std::move(text));
    else port.say(std::move(text));
}

void welcomeLayer::askPrunePictures(std::vector<std::string> ids) {
    char line[96];
    std::snprintf(line, sizeof line, "Delete the %zu picture(s) that nothing in the game uses?", ids.size());
    std::weak_ptr<welcomeLayer> weak = weak_from_this();
    port.ask("Delete unused pictures", dialogLines({line, "This cannot be undone."}),
             {{"Delete",
               [weak, ids = std::move(ids), asked = wel.editor.joined()] {
                   auto self = weak.lock();
                   if (self && asked.current() && !self->wel.deleting) self->deleteUnused(ids, asked);
               }},
              {"Cancel", nullptr}});
}

void welcomeLayer::drawPicturePanel(Image& dst, const rect& r) {
    if (!wel.picsLoaded && !wel.picsBusy && wel.picMsg.empty()) loadPicList();
    fillRect(dst, r.x, r.y, r.w, r.h, colBG);
    strokeRect(dst, r.x, r.y, r.w, r.h, 1, colLine);
    pane p = beginPane(dst, "wel.pics", r);
    p.h3("Pictures");
    p.text("PNG or JPEG, at most 512 KB. Drop a file on the window, or type its path.", 13, colDim);
    p.input(welPathID, "File path", p.w, welPathMax);
    p.nl();
    // One upload at a time from the field; a wrong path stays there with the error.
    const bool add = p.button("Add picture", !wel.pathBusy, "good");
    if (add || (ui().kit.submitted(welPathID) && !wel.pathBusy)) addPictureFromPath(ui().kit.value(welPathID));
    p.nl();
    p.status(wel.picMsg, wel.picBad);
    if (!wel.picsLoaded) {
        p.text("Loading...", 13, colDim);
        p.end();
        return;
    }
    char usage[96];
    std::snprintf(usage, sizeof usage, "%zu picture(s), %.1f of %.0f MB used.", wel.pics.pics.size(),
                  double(wel.pics.bytes) / 1048576.0, double(wel.pics.max) / 1048576.0);
    p.text(usage, 13, colDim);
    // Neither the text being edited nor the saved message shows these.
    int unused = 0;
    // Actions wait until the list is drawn: a click may reload it.
    std::optional<std::string> insert, remove;
    for (const auto& pic : wel.pics.pics) {
        const bool used = picUsed(pic);
        unused += !used;
        p.gap(6);
        const rect box = p.place(64, 64);
        if (p.shows(box)) {
            p.dst.fill(box.x, box.y, 64, 64, colPanel);
            if (const picState& ps = port.pic(pic.id); ps.img && ps.w > 0 && ps.h > 0) {
                const double k = std::min(60.0 / ps.w, 60.0 / ps.h);
                p.dst.picture(*ps.img, box.x + 2 + (60 - ps.w * k) / 2, box.y + 2 + (60 - ps.h * k) / 2, k);
            }
            char line[96];
            std::snprintf(line, sizeof line, "%s  %lldx%lld  %lld KB", pic.id.c_str(), static_cast<long long>(pic.w),
                          static_cast<long long>(pic.h), static_cast<long long>((pic.size + 1023) / 1024));
            p.dst.text(fit(line, 13, p.w - 72), box.x + 72, box.y + 4, 13, colText);
            p.dst.text(used ? "used by the message" : "not used", box.x + 72, box.y + 28, 13, used ? colGood : colDim);
        }
        p.nl();
        // A picture whose delete is at the world is not put into the text.
        const bool going = std::find(wel.going.begin(), wel.going.end(), pic.id) != wel.going.end();
        if (p.button("Insert", !going)) insert = pic.id;
        if (p.button("Delete", !used && !wel.deleting, "danger")) remove = pic.id;
    }
    p.gap(10);
    const bool prune = p.button("Delete unused pictures", unused > 0 && !wel.deleting, "danger");
    p.end();
    if (insert) insertAtCaret(picRef("picture", *insert));
    if (remove) askDeletePicture(*remove);
    if (prune) {
        std::vector<std::string> ids;
        for (const auto& pic : wel.pics.pics)
            if (!picUsed(pic)) ids.push_back(pic.id);
        askPrunePictures(std::move(ids));
    }
}

}  // namespace desk
