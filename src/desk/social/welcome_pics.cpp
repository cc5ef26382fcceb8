// The welcome editor's picture panel: the world's picture store listed,
// pictures added from a typed path or from files dropped on the window (raw
// bytes, checked by content), references put into the text, unused pictures
// deleted one by one or all at once.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include "platform/json.hpp"

#include "core/game/http.hpp"
#include "desk/game.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/welcome.hpp"
#include "desk/ui/answer.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/textarea.hpp"
#include "platform/gfx/input.hpp"
#include "platform/jsonrec.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

namespace desk {
namespace {
// What a prune came to: how many pictures went.
struct pruned {
    std::int64_t deleted = 0;
};
}  // namespace
}  // namespace desk

QV_JSON_FIELDS(desk::pruned, field("deleted", &desk::pruned::deleted))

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
    wel.picsBusy = true;
    std::weak_ptr<welcomeLayer> weak = weak_from_this();
    port.rest("GET", "/api/images", std::nullopt,
              [weak, asked = wel.editor.joined()](const nlohmann::json& answer, const platform::Error& err) {
                  auto self = weak.lock();
                  if (!self) return;
                  welcomeState& wel = self->wel;
                  wel.picsBusy = false;
                  // For an editor since closed: the next opening asks afresh.
                  if (!asked.current()) return;
                  if (err) {
                      self->picSay(restMsg(err), true);
                      return;
                  }
                  wel.pics = parsePicList(answer);
                  wel.picsLoaded = true;
              });
}

void welcomeLayer::reloadPics() {
    wel.picsLoaded = false;
    loadPicList();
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
        post(latestSlot::guard(asked, weak, [got, alt, name, fromField](welcomeLayer& self) {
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
        }));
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
               [weak, id] {
                   auto self = weak.lock();
                   if (!self) return;
                   self->port.rest(
                       "DELETE", "/api/images/" + id, std::nullopt,
                       latestSlot::guard(self->wel.editor.joined(), weak,
                                         [id](welcomeLayer& self, const nlohmann::json&, const platform::Error& err) {
                                             if (err) {
                                                 self.picSay(restMsg(err), true);
                                             } else {
                                                 self.picSay("Deleted.", false);
                                                 self.port.forgetPicture(id);
                                             }
                                             self.reloadPics();
                                         }));
               }},
              {"Cancel", nullptr}});
}

bool welcomeLayer::picUsed(const picRow& pic) const {
    return pic.inUse || (wel.edit && picUsedBy(wel.edit->text, pic.id));
}

bool welcomeLayer::pruneTakesOnly(const std::vector<std::string>& ids) const {
    // A picture on its way up, or one the list has not shown yet, is in no
    // one's count: the world would prune it with the rest.
    if (!wel.picsLoaded || wel.picsBusy || wel.picsOut > 0 || !wel.picQueue.empty()) return false;
    // The world takes what the saved message does not show: just the ones counted.
    std::size_t spare = 0;
    for (const auto& pic : wel.pics.pics) {
        if (pic.inUse) continue;
        if (std::find(ids.begin(), ids.end(), pic.id) == ids.end()) return false;
        ++spare;
    }
    if (spare != ids.size()) return false;
    // And nothing the unsaved text refers to is outside the saved message.
    if (wel.edit)
        for (const std::string& id : picsReferred(wel.edit->text)) {
            auto listed = std::find_if(wel.pics.pics.begin(), wel.pics.pics.end(),
                                       [&id](const picRow& p) { return p.id == id; });
            if (listed == wel.pics.pics.end() || !listed->inUse) return false;
        }
    return true;
}

void welcomeLayer::deleteEach(std::shared_ptr<picSweep> sweep) {
    if (sweep->next == sweep->ids.size()) {
        char said[64];
        std::snprintf(said, sizeof said, "Deleted %d picture(s).", sweep->deleted);
        if (sweep->failed.empty()) picSay(said, false);
        else picSay(sweep->deleted > 0 ? said + (" " + sweep->failed) : sweep->failed, true);
        reloadPics();
        return;
    }
    const std::string id = sweep->ids[sweep->next++];
    port.rest("DELETE", "/api/images/" + id, std::nullopt,
              latestSlot::guard(wel.editor.joined(), weak_from_this(),
                                [sweep, id](welcomeLayer& self, const nlohmann::json&, const platform::Error& err) {
                                    if (err) {
                                        if (sweep->failed.empty()) sweep->failed = restMsg(err);
                                    } else {
                                        ++sweep->deleted;
                                        self.port.forgetPicture(id);
                                    }
                                    self.deleteEach(sweep);
                                }));
}

void welcomeLayer::askPrunePictures(std::vector<std::string> ids) {
    char line[96];
    std::snprintf(line, sizeof line, "Delete the %zu picture(s) that nothing in the game uses?", ids.size());
    std::weak_ptr<welcomeLayer> weak = weak_from_this();
    port.ask("Delete unused pictures", dialogLines({line, "This cannot be undone."}),
             {{"Delete",
               [weak, ids = std::move(ids)] {
                   auto self = weak.lock();
                   if (!self) return;
                   // The world prunes by the saved message; where that would take
                   // more than the dialog counted, the counted ones go one by one.
                   if (!self->pruneTakesOnly(ids)) {
                       auto sweep = std::make_shared<picSweep>();
                       sweep->ids = ids;
                       self->deleteEach(std::move(sweep));
                       return;
                   }
                   self->port.rest(
                       "POST", "/api/images/prune", nlohmann::json::object(),
                       latestSlot::guard(
                           self->wel.editor.joined(), weak,
                           decoded<pruned>([](welcomeLayer& self, platform::Expect<pruned> got) {
                               if (!got) {
                                   self.picSay(restMsg(got.error()), true);
                               } else {
                                   char said[64];
                                   std::snprintf(said, sizeof said, "Deleted %lld picture(s).",
                                                 static_cast<long long>(got->deleted));
                                   self.picSay(said, false);
                               }
                               self.reloadPics();
                           })));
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
        if (p.button("Insert", true)) insert = pic.id;
        if (p.button("Delete", !used, "danger")) remove = pic.id;
    }
    p.gap(10);
    const bool prune = p.button("Delete unused pictures", unused > 0, "danger");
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
