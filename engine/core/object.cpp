/*
 * Gives each object a process-wide id and a life token, marked dead on destruction.
 */
#include "engine/core/object.h"

namespace engine {

namespace {
uint64_t g_nextInstanceId = 1;
}

Object::Object() : _life(std::make_shared<LifeToken>()), _id(g_nextInstanceId++) {}

Object::~Object() { _life->alive = false; }

}  // namespace engine
