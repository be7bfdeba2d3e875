// A picture of a stand form's elements: each visible one a rectangle at its place, with its name
// or caption, so that a layout can be looked at.
#pragma once

#include "stands/onec/form_elements.h"

namespace tillon::cashier {

// Writes a PNG of `width` × `height`; false when it cannot be written.
bool RenderForm(onec::FormElements& elements, int width, int height, const QString& path);

}  // namespace tillon::cashier
