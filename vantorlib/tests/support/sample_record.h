// For the encoders' tests: one record identifier of the form the library
// makes (32 lowercase hex digits), so that the journald, syslog and JSON
// lines encoders' expected bytes all carry the same one.  A macro, so that
// it joins the literals of those bytes and each stays one string to read.
#ifndef VANTOR_VANTORLIB_TESTS_SUPPORT_SAMPLE_RECORD_H_
#define VANTOR_VANTORLIB_TESTS_SUPPORT_SAMPLE_RECORD_H_

#define VANTOR_SAMPLE_RECORD_ID "00112233445566778899aabbccddeeff"

#endif  // VANTOR_VANTORLIB_TESTS_SUPPORT_SAMPLE_RECORD_H_
