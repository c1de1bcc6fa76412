#pragma once

#include "veltrin/ui/widget.hpp"
