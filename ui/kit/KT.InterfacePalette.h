#pragma once
// One complete QPalette from the style data, set application-wide, so that Qt's own widgets
// (labels, push buttons, edits) follow the interface colour as the kit's do. The active and
// inactive groups take the style's window, text, base, button, highlight and placeholder
// colours; the disabled group its disabled ones.
#include <QPalette>

QPalette InterfacePalette();
// Sets InterfacePalette() on the application (and on every widget, through Qt's propagation).
void ApplyInterfacePalette();
