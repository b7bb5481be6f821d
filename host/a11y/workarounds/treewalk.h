#pragma once

namespace quendly {

// How deep a walk through the accessibility tree goes, up or down: pages
// are far shallower, and the bound only keeps a broken tree (a parent
// chain that loops, say) from being walked for ever.
inline constexpr int deepestTreeWalk = 64;

} // namespace quendly
