// Sampler: a question-and-answer dialogue that registers an event source
// and writes one record under it.
#ifndef VANTOR_TOOLS_SAMPLER_SAMPLER_H_
#define VANTOR_TOOLS_SAMPLER_SAMPLER_H_

#include <cstdio>

#include "platform/dynamic_library.h"

// One run: answers from `in`, prompts and the outcome to `out`.  Returns the
// exit code: 0 once the record is written, 1 on every other path.
int RunSampler(FILE* in, FILE* out, platform::LibraryLoader& loader);

#endif  // VANTOR_TOOLS_SAMPLER_SAMPLER_H_
