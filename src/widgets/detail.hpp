// Helpers shared by the widget families' sources; not part of the public headers.
//
//   clamp_scroll          a scroll offset kept within [0, max]
//   scroll_thumb_length   a scroll thumb's length along its track
#pragma once

#include <algorithm>
#include <cmath>

namespace veltrin::ui::detail {

// A scroll offset within [0, max]. A non-finite or negative offset, or a max that is not
// positive, scrolls to the top. The max is a double so that a content height too large for
// a float still clamps correctly.
inline float clamp_scroll(float offset, double max) {
    if (!std::isfinite(offset) || offset < 0) return 0;
    return static_cast<float>(std::min(static_cast<double>(offset), max > 0 ? max : 0.0));
}

// The thumb covers the visible share of the track, but is never shorter than `minimum` (so
// that it stays easy to grab) nor longer than the track.
inline float scroll_thumb_length(float track, float share, float minimum) {
    return std::min(track, std::max(minimum, track * share));
}

}  // namespace veltrin::ui::detail
