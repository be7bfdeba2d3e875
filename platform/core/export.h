#pragma once

// Marks the definition of a function that a module exports by name. The name also goes into the
// EXPORTS of its tillon_module. No exception may leave it.
#define TILLON_EXPORT extern "C" __attribute__((visibility("default")))
