/*
 * Holds the wait box's state. Most setters emit changed only when a value really differs. A press
 * of the stop is kept as a flag until the running work takes it.
 */
#include "common/user_prompts.h"

#include <algorithm>
#include <utility>

namespace zvr {

void WaitBoxState::setCaption(const QString& caption) {
    if (caption_ == caption)
        return;
    caption_ = caption;
    emit changed();
}

void WaitBoxState::setProgress(int value) {
    // The value is clamped into 0..maximum, so addProgress past the end stops at the maximum; with
    // a maximum of 100, 95 plus 10 gives 100.
    value = std::clamp(value, 0, progressMaximum_);
    if (progress_ == value)
        return;
    progress_ = value;
    emit changed();
}

void WaitBoxState::setProgressMaximum(int maximum) {
    // A maximum of at least 1 keeps the clamp range non-empty. The current progress is pulled down
    // to fit, and changed is emitted even when nothing moved.
    progressMaximum_ = std::max(1, maximum);
    progress_ = std::min(progress_, progressMaximum_);
    emit changed();
}

void WaitBoxState::setProgressVisible(bool visible) {
    if (progressVisible_ == visible)
        return;
    progressVisible_ = visible;
    emit changed();
}

void WaitBoxState::show() {
    if (visible_)
        return;
    visible_ = true;
    emit changed();
}

void WaitBoxState::setStopText(const QString& text) {
    // A press belongs to the stop it was offered for: a new offer starts with none.
    stopPending_ = false;
    if (stopText_ == text)
        return;
    stopText_ = text;
    emit changed();
}

void WaitBoxState::requestStop() {
    if (stopText_.isEmpty())
        return;
    stopPending_ = true;
    emit stopRequested();
}

bool WaitBoxState::takeStopRequest() {
    // Reads and clears the flag in one step, so a single press gives true only once.
    return std::exchange(stopPending_, false);
}

void WaitBoxState::hide() {
    if (!visible_)
        return;
    visible_ = false;
    emit changed();
}

} // namespace zvr
