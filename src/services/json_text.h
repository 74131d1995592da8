#pragma once
// The services layer reads its data files with the engine's JSON reader.
#include "engine/data/json_text.h"

using engine::ParseJsonText;
