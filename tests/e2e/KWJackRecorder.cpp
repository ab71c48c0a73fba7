// Records JACK output ports into a raw file of interleaved 32-bit float frames, from the moment it
// prints "ready" until SIGTERM or SIGINT. The process callback only copies into a lock-free ring;
// the main thread writes the file and flushes it, so its size tells how far the recording got.
// Usage: KWJackRecorder <raw file> <source port>...
// At exit it prints "frames <n> dropped <d> xruns <x>" and fails when frames were dropped.

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <semaphore.h>
#include <string>
#include <vector>

namespace
{
// Frames the ring holds while the file writer lags behind: 262144, about 5.5 seconds at 48000 Hz.
constexpr size_t ringFrames = 1 << 18;

jack_client_t* client = nullptr;
std::vector<jack_port_t*> inputs;
jack_ringbuffer_t* ring = nullptr;
sem_t dataReady;
std::atomic<bool> stopRequested { false };
std::atomic<unsigned long> droppedFrames { 0 };
std::atomic<unsigned long> xruns { 0 };
std::atomic<bool> serverGone { false };

int process (jack_nframes_t numFrames, void*)
{
    const auto channels = inputs.size();
    const auto bytes = (size_t) numFrames * channels * sizeof (float);

    // A block goes in whole or not at all. Writing part of it could leave a broken frame and shift
    // the channels of all that follows. For example, 256 frames of 2 channels need 2048 free
    // bytes.
    if (jack_ringbuffer_write_space (ring) < bytes)
    {
        droppedFrames += numFrames;
    }
    else
    {
        // Fixed arrays avoid allocating in the real-time callback. Their size matches the limit of
        // 16 ports that main enforces before it registers any.
        const float* sources[16] {};
        float frame[16] {};

        for (size_t c = 0; c < channels; ++c)
            sources[c] = static_cast<const float*> (jack_port_get_buffer (inputs[c], numFrames));

        for (jack_nframes_t i = 0; i < numFrames; ++i)
        {
            for (size_t c = 0; c < channels; ++c)
                frame[c] = sources[c][i];

            jack_ringbuffer_write (ring, reinterpret_cast<const char*> (frame), channels * sizeof (float));
        }
    }

    sem_post (&dataReady);
    return 0;
}

int countXrun (void*)
{
    ++xruns;
    return 0;
}

void serverShutDown (void*)
{
    serverGone = true;
    // The flag is set before the post. The other way round, the main thread could wake, find no
    // flag and go back to sleep for good.
    sem_post (&dataReady);
}

void requestStop (int)
{
    stopRequested = true;
    // sem_post may be called from a signal handler, unlike the functions of a condition variable.
    sem_post (&dataReady);
}

bool drainInto (std::FILE* file)
{
    char chunk[65536];

    // A chunk may end inside a frame: 65536 is no multiple of the 12 bytes that 3 channels take.
    // This does no harm, as the next chunk continues at the following byte.
    while (const auto available = jack_ringbuffer_read_space (ring))
    {
        const auto n = jack_ringbuffer_read (ring, chunk, available < sizeof (chunk) ? available : sizeof (chunk));

        if (std::fwrite (chunk, 1, n, file) != n)
            return false;
    }

    return std::fflush (file) == 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3 || argc - 2 > 16)
    {
        std::fprintf (stderr, "usage: %s <raw file> <source port>... (at most 16)\n", argv[0]);
        return 2;
    }

    std::FILE* file = std::fopen (argv[1], "wb");

    if (file == nullptr)
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    // The semaphore has to exist before the handlers are installed, because a signal may post to
    // it at once.
    sem_init (&dataReady, 0, 0);
    std::signal (SIGTERM, requestStop);
    std::signal (SIGINT, requestStop);

    jack_status_t status {};
    client = jack_client_open ("TonewispRecorder", JackNoStartServer, &status);

    if (client == nullptr)
    {
        std::fprintf (stderr, "cannot connect to the JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    const auto channels = (size_t) (argc - 2);
    // The ring and the ports below must be complete before jack_activate, since process uses both
    // without a lock.
    ring = jack_ringbuffer_create (ringFrames * channels * sizeof (float));

    for (size_t c = 0; c < channels; ++c)
    {
        const auto name = "in_" + std::to_string (c + 1);
        inputs.push_back (jack_port_register (client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

        if (inputs.back() == nullptr)
        {
            std::fprintf (stderr, "cannot register %s\n", name.c_str());
            return 1;
        }
    }

    jack_set_process_callback (client, process, nullptr);
    jack_set_xrun_callback (client, countXrun, nullptr);
    jack_on_shutdown (client, serverShutDown, nullptr);

    if (jack_activate (client) != 0)
    {
        std::fprintf (stderr, "cannot activate the client\n");
        return 1;
    }

    // JACK connects the ports of active clients only, so this cannot move above the activation.
    for (size_t c = 0; c < channels; ++c)
    {
        if (jack_connect (client, argv[2 + c], jack_port_name (inputs[c])) != 0)
        {
            std::fprintf (stderr, "cannot connect %s\n", argv[2 + c]);
            return 1;
        }
    }

    // Whatever arrived before the connections were made is not part of the recording.
    jack_ringbuffer_read_advance (ring, jack_ringbuffer_read_space (ring) / (channels * sizeof (float)) * channels * sizeof (float));
    std::printf ("ready %u\n", (unsigned) jack_get_sample_rate (client));
    std::fflush (stdout);

    bool written = true;

    while (! stopRequested && ! serverGone && written)
    {
        // Each block posts once, but one drain may empty several blocks. The posts left over only
        // lead to drains that find nothing.
        sem_wait (&dataReady);
        written = drainInto (file);
    }

    // Deactivating first stops the process callback, so the last drain reaches the true end of the
    // recording. It is left out if an earlier write has failed.
    jack_deactivate (client);
    written = written && drainInto (file);
    jack_client_close (client);

    // The file position counts bytes. Divided by the frame size, 8 bytes for 2 channels, it gives
    // the frames written.
    const auto size = std::ftell (file);
    std::fclose (file);

    std::printf ("frames %ld dropped %lu xruns %lu\n", size / (long) (channels * sizeof (float)), droppedFrames.load(), xruns.load());
    std::fflush (stdout);

    if (! written)
    {
        std::fprintf (stderr, "the recording could not be written\n");
        return 1;
    }

    if (serverGone)
    {
        std::fprintf (stderr, "the JACK server went away\n");
        return 1;
    }

    return droppedFrames.load() == 0 ? 0 : 1;
}
