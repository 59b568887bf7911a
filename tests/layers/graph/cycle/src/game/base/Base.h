#pragma once
// The include that closes the cycle: the bottom library reaches up to mid.
#include "mid/Mid.h"
