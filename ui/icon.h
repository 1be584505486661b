// The program's icon: a grey open-end wrench, drawn at 32 × 32 and 16 × 16
// pixels in 16 colours, and as vectors for every larger size.
#pragma once

#include <QIcon>
#include <QImage>

namespace pidmodel {

/// The sizes, px, the icon is installed at; the two smallest are the
/// 16-colour drawings, the rest rendered from the vectors.
inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

/// The wrench at `size` × `size` pixels: the 16-colour drawing at 16 and 32,
/// the vectors rendered at any other size.
QImage WrenchImage(int size);

/// The wrench at every size of `kIconSizes`, for the window.
QIcon WrenchIcon();

}  // namespace pidmodel
