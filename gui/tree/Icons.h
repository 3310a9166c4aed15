// The pictures of the main window and the test tree, drawn rather than loaded from files.
#pragma once

#include <QPixmap>

namespace kgui {

// The tree's small images, 32 x 16, indices 0..18: 1 electrical, 3 protocol, 5 noise-immunity,
// 7 total, 18 excluded group, 9 other nodes; 12 + a result state for the result columns.
inline constexpr int kSmallImageCount = 19;
QPixmap SmallImage(int index);
// The state glyph left of a row's icon: a plus (collapsed) or minus (expanded) in a circle.
QPixmap StateGlyph(bool collapsed);

// The marks of the mode-code page, 32 x 16: a permitted or a refused command word.
QPixmap ModeCodeImage(bool permitted);

enum class RunIcon { Running, Idle, Paused };
QPixmap RunStateIcon(RunIcon which);

}  // namespace kgui
