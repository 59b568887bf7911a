#pragma once
// Above mid, in the bottom library's folder.
#include "mid/Mid.h"
