#pragma once

#include <QImage>

// The holders' photo: a drawn head-and-shoulders portrait of 140 x 200 pixels in the
// proportions of an identity card photo.
QImage SamplePhoto();
