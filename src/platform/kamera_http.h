#pragma once
// The camera over HTTP(S) with QtNetwork, in a thread of its own: a time-out
// over the whole request, the size bound checked while reading, the JPEG's
// first bytes checked. The answer reaches `fertig` on the caller's thread.
#include "platform/kamera.h"

std::unique_ptr<Kamera> Kamera_Http();
