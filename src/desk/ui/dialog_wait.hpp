// Answers that wait for the dialogs opened after their request. A dialog asks
// about what lies under it (the forum it would delete, the page it would
// leave); an answer that changes what lies under it waits until every dialog
// opened since its request was sent has closed, so that the question and the
// view under it never part. Frame loop only.
#pragma once
#include <cstdint>
#include <functional>

namespace desk {

// How many dialogs were opened so far: a request keeps the count as it is sent.
std::uint64_t dialogsOpened();
// A dialog opens (its mark, the count it raised) or closes; every dialog slot calls these.
std::uint64_t dialogOpens();
void dialogCloses(std::uint64_t mark);
// A copy of an open dialog counts under the mark of the one it copies.
void dialogHeldAgain(std::uint64_t mark);
// Whether a dialog opened after the count `since` is open now.
bool dialogOpenSince(std::uint64_t since);
// Runs fn at once when no dialog opened after `since` is open, else from
// runWaitingAnswers once they have all closed.
void afterDialogsSince(std::uint64_t since, std::function<void()> fn);
// Every tick of the frame loop: the answers whose dialogs have closed, in the
// order they came. Cheap when none waits.
void runWaitingAnswers();
// How many answers wait (tests).
std::size_t answersWaiting();

}  // namespace desk
