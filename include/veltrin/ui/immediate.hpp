#pragma once

#include "veltrin/ui/canvas.hpp"
