// ZT_ParameterChangeListener: how a front end hears about changed
// display-only (meter) values.
//
// The parameter manager compares every k_meter parameter with the value it
// reported last, once per report interval (2,048 frames unless set), and
// calls onParameterChange for each one that changed.
//
// Thread contract: onParameterChange runs on the audio thread inside
// render; an implementation must not allocate, lock or wait.
#pragma once

#include <cstdint>

class ZT_ParameterChangeListener {
public:
    virtual ~ZT_ParameterChangeListener() = default;
    virtual void onParameterChange(int32_t parameterId, float value) = 0;
};
