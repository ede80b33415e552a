#pragma once
// Where mixed frames go: a device that pulls them from the mixer on its own thread, or nothing.
#include "platform/SoundMixer.h"
#include "platform/SoundSample.h"

class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // Opens output asking for `wanted`; on success fills `obtained` with the format the output
    // runs at. From then until Close the back end may call mixer.Mix, always under its lock.
    virtual bool Open(AudioFormat wanted, AudioFormat& obtained, SoundMixer& mixer) = 0;
    // Holds off the mixing while the caller changes channels.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Stops calling the mixer.
    virtual void Close() = 0;
};
