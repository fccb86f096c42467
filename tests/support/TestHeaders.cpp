// The unit that makes the test code's precompiled header (TestHeaders.h).
