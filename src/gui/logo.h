#pragma once
// The logo is drawn in the platform layer, shared with the PDF of a ticket.
#include "platform/logo.h"
