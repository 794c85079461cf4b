#pragma once

namespace vorlix {

// Lets assistive technology read every PaneView as read-only multi-line text:
// its exact text, selection and caret, offsets in characters of that text.
// Installs once; later calls do nothing.
void installAccessibleView();

} // namespace vorlix
