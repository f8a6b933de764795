#pragma once
#include "Sibling.h"
#include <vector>
