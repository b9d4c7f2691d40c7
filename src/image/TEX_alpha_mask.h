// TEX_alpha_mask: the alpha mask of a texture of the manager. Apart from the
// image utilities (TEX_utils.h) because it stands on the manager and reads
// and writes the driver's copy of the texture.
#pragma once

// Main thread (GL context current): level 0 of the texture of ref becomes
// black with alpha 255 - its red, and with smooth, every texel off the border
// the mean alpha of its 3 x 3 neighbourhood (in place, so the neighbours
// above and to the left are already smoothed). Read through the scratch image,
// or a buffer of its own when larger. Leaves the legacy state set for one
// blended texture unit and ref bound on unit 0. A texture without a 2-D image
// of its own is left alone: what is bound for it is the shared placeholder.
void TEX_make_alpha_mask(int ref, int smooth);
