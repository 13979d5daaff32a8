// Sampler's four prompts, spelled out once for its end-to-end and terminal
// tests, by hand rather than from the tool's code.
#ifndef VANTOR_TOOLS_SAMPLER_EXPECTED_PROMPTS_H_
#define VANTOR_TOOLS_SAMPLER_EXPECTED_PROMPTS_H_

inline constexpr char kAskSource[] = "Enter name of event source to use :";
inline constexpr char kAskNumber[] = "Enter message number to use (1-5):";
inline constexpr char kAskSeverity[] = "Enter message severity (E)rror,(W)arning,(I)nformation:";
inline constexpr char kAskDescription[] = "Enter message description:";

#endif  // VANTOR_TOOLS_SAMPLER_EXPECTED_PROMPTS_H_
