/*
 * Synthesizes the program's sounds and melodies as 16-bit mono samples, packs samples into WAV
 * bytes, and runs external programs. ProgramTone looks up a list of notes by sound id and
 * StyleMelody makes up a tune from a style's name. Both add their notes with add_note into a
 * buffer of doubles, which to_pcm turns into samples at the end. All randomness comes from Noise,
 * seeded by the id or the name, so the same input gives the same samples. RunProgram is
 * independent of the rest and waits for its child process.
 */
#include "tools/skingen/SoundArt.h"

#include "platform/ByteWriter.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

extern char** environ;

namespace skingen {

namespace {

enum class Voice
{
    Bell,  // sine with a little octave, long decay
    Pluck, // bright, fast decay
    Click, // noise burst with a short tone
};

struct Note
{
    double frequency; // 0: a rest
    int ms;
};

struct ToneSpec
{
    Voice voice;
    std::vector<Note> notes;
};

// A small generator with a fixed sequence for each seed. The multiplication is meant to wrap at 32
// bits. next() uses bits 8 to 23, since the lowest bits of such a generator repeat soonest, and
// returns values from -1 to just below 1.
class Noise
{
public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    double next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return ((m_state >> 8) & 0xffff) / 32768.0 - 1.0;
    }

private:
    std::uint32_t m_state;
};

// Adds to what is already in the buffer instead of replacing it, so notes may overlap, and
// lengthens the buffer when the note runs past its end.
void add_note(std::vector<double>& out, std::size_t start, const Note& note, Voice voice, Noise& noise,
              double gain)
{
    const std::size_t count = static_cast<std::size_t>(note.ms) * kSampleRate / 1000;
    if (out.size() < start + count)
        out.resize(start + count, 0.0);
    // The return comes after the resize, so a rest still takes up its time, even at the end of a
    // sound.
    if (note.frequency <= 0)
        return;
    // The rate of decay per second. After 0.2 s a bell is at exp(-1), about 37 %, a pluck at
    // exp(-2.8), about 6 %, and a click has practically gone.
    const double decay = voice == Voice::Bell ? 5.0 : voice == Voice::Pluck ? 14.0 : 40.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / kSampleRate;
        // Ramps of 4 ms at the start and 6 ms at the end keep the wave from jumping at the note's
        // edges, which would be heard as a crack.
        const double attack = std::min(1.0, t / 0.004);
        const double release = std::min(1.0, double(count - i) / (0.006 * kSampleRate));
        const double envelope = attack * release * std::exp(-decay * t);
        const double phase = 2 * M_PI * note.frequency * t;
        // The weights in each voice add up to 1, so a note never goes beyond its gain. Only the
        // click voice draws from noise.
        double v = std::sin(phase);
        if (voice == Voice::Bell)
            v = 0.8 * v + 0.2 * std::sin(2 * phase);
        else if (voice == Voice::Pluck)
            v = 0.6 * v + 0.3 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase);
        else
            v = 0.5 * v + 0.5 * noise.next();
        out[start + i] += gain * envelope * v;
    }
}

std::vector<std::int16_t> to_pcm(const std::vector<double>& mix)
{
    std::vector<std::int16_t> pcm(mix.size());
    // Clamping comes before the conversion, because a louder sum would not fit in 16 bits. Full
    // level is 32000, a little under the limit of 32767.
    for (std::size_t i = 0; i < mix.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32000));
    return pcm;
}

std::vector<std::int16_t> render(const ToneSpec& spec, std::uint32_t seed)
{
    std::vector<double> mix;
    Noise noise(seed);
    std::size_t at = 0;
    for (const Note& note : spec.notes) {
        add_note(mix, at, note, spec.voice, noise, 0.6);
        // Uses the same rounding as the length in add_note, so each note starts exactly where the
        // last one ended.
        at += static_cast<std::size_t>(note.ms) * kSampleRate / 1000;
    }
    return to_pcm(mix);
}

const std::map<int, ToneSpec>& tones()
{
    using V = Voice;
    // Each note is a frequency in hertz and a length in milliseconds. Sound 29000 is 90 ms of
    // tone, 40 ms of rest and 160 ms of tone, 290 ms in all.
    static const std::map<int, ToneSpec> table {
        // The countdown, 29000 + seconds left: higher as time runs out, a double beep at 0.
        { 29000, { V::Pluck, { { 1318, 90 }, { 0, 40 }, { 1318, 160 } } } },
        { 29001, { V::Pluck, { { 1175, 140 } } } },
        { 29002, { V::Pluck, { { 1047, 140 } } } },
        { 29003, { V::Pluck, { { 932, 140 } } } },
        { 29004, { V::Pluck, { { 831, 140 } } } },
        { 29005, { V::Pluck, { { 740, 140 } } } },
        { 29006, { V::Bell, { { 587, 120 }, { 440, 160 } } } },
        { 29007, { V::Bell, { { 659, 100 }, { 784, 160 } } } },
        { 29008, { V::Pluck, { { 392, 80 }, { 494, 80 }, { 587, 140 } } } },
        { 29009, { V::Click, { { 300, 60 }, { 0, 30 }, { 300, 60 } } } },
        { 29010, { V::Click, { { 1200, 50 } } } },                             // a button pressed
        { 29011, { V::Pluck, { { 1568, 45 } } } },                             // the pointer over a button
        { 29012, { V::Bell, { { 659, 150 }, { 784, 150 }, { 1047, 320 } } } }, // a player calls
        { 29013, { V::Bell, { { 523, 120 }, { 392, 220 } } } },
        { 29014, { V::Bell, { { 880, 180 }, { 660, 300 } } } },               // a message box
        { 29015, { V::Bell, { { 523, 110 }, { 659, 110 }, { 784, 260 } } } }, // a look-at-hand request
        { 29100, { V::Click, { { 180, 70 } } } },                             // a tile set down in the row
        { 29101, { V::Click, { { 240, 50 }, { 0, 20 }, { 200, 60 } } } },
        { 29102,
          { V::Click, { { 260, 45 }, { 0, 25 }, { 300, 45 }, { 0, 25 }, { 280, 60 } } } }, // tiles dealt
        { 29103, { V::Click, { { 420, 90 } } } },                                          // a discard
        { 29104, { V::Pluck, { { 620, 70 } } } },                                          // a tile drawn
        { 29105, { V::Pluck, { { 500, 60 }, { 750, 90 } } } },
        { 29106, { V::Bell, { { 523, 140 }, { 659, 140 }, { 784, 140 }, { 1047, 420 } } } }, // the result
        { 29107,
          { V::Pluck, { { 784, 70 }, { 988, 70 }, { 1175, 70 }, { 1568, 70 }, { 1976, 260 } } } }, // a win
        { 29108,
          { V::Pluck,
            { { 440, 40 },
              { 523, 40 },
              { 587, 40 },
              { 659, 40 },
              { 784, 40 },
              { 880, 40 },
              { 1047, 120 } } } }, // the sort sweep
    };
    return table;
}

} // namespace

std::string WaveBytes(const std::vector<std::int16_t>& samples, int rate)
{
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    platform::ByteWriter out;
    out.append(std::string_view("RIFF"));
    // Counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the data
    // chunk's head, then the samples. With 1000 samples it is 2036.
    out.u32(36 + data_bytes);
    out.append(std::string_view("WAVEfmt "));
    out.u32(16);
    out.u16(1); // PCM
    out.u16(1); // mono
    out.u32(static_cast<std::uint32_t>(rate));
    out.u32(static_cast<std::uint32_t>(rate * 2));
    out.u16(2);
    out.u16(16);
    out.append(std::string_view("data"));
    out.u32(data_bytes);
    for (std::int16_t s : samples)
        out.u16(static_cast<std::uint16_t>(s));
    return out.text();
}

std::vector<std::int16_t> ProgramTone(int id)
{
    const auto found = tones().find(id);
    if (found == tones().end())
        throw std::runtime_error("no tone for sound " + std::to_string(id));
    // The id is also the seed, so two click sounds differ in their noise while each stays the same
    // from run to run.
    return render(found->second, static_cast<std::uint32_t>(id));
}

std::vector<std::int16_t> StyleMelody(std::string_view style)
{
    // A pentatonic tune over a walking bass: eight bars of four beats at 100 beats a minute.
    static const double scale[] = { 261.63, 293.66, 329.63, 392.00, 440.00, 523.25, 587.33, 659.25 };
    std::uint32_t seed = 2166136261u;
    // Folds the name into the seed byte by byte. The cast to unsigned char keeps the result the
    // same whether char is signed or not; an empty name leaves the starting value.
    for (char c : style)
        seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
    Noise pick(seed);
    const int beat_ms = 600;
    std::vector<double> mix;
    Noise noise(seed);
    int degree = 3;
    std::size_t at = 0;
    for (int bar = 0; bar < 8; ++bar) {
        // The bass walks through the first five scale notes in the order 0, 3, 1, 4, 2, an octave
        // lower. In bar 1 the root is 392 / 2 = 196, and the odd beats play 294, a fifth above.
        const double root = scale[(bar * 3) % 5] / 2;
        for (int beat = 0; beat < 4; ++beat) {
            add_note(mix, at, { beat % 2 ? root * 1.5 : root, beat_ms }, Voice::Bell, noise, 0.28);
            // Two melody notes a beat, moving by small steps.
            for (int half = 0; half < 2; ++half) {
                // The step is rounded to a whole number from -2 to 2, and the clamp keeps degree
                // within the eight entries of scale.
                degree = std::clamp(degree + static_cast<int>(std::lround(pick.next() * 2)), 0, 7);
                // The melody is silent on the very last beat and the bass ends alone.
                const bool rest = bar == 7 && beat == 3;
                // The second half starts 300 ms into the beat. At most one bass and one melody
                // note sound together, 0.28 + 0.32 = 0.6, so the clamp in to_pcm never cuts this
                // mix.
                add_note(mix, at + static_cast<std::size_t>(half) * beat_ms / 2 * kSampleRate / 1000,
                         { rest ? 0.0 : scale[degree], beat_ms / 2 }, Voice::Pluck, noise, 0.32);
            }
            at += static_cast<std::size_t>(beat_ms) * kSampleRate / 1000;
        }
    }
    return to_pcm(mix);
}

void RunProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all { program };
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, so they are gathered only once it is complete; a
    // later insertion could move the strings. The list has to end with a null pointer.
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // No shell is involved, so arguments with spaces arrive whole, and the program's path is not
    // searched for in PATH. The error comes back as the return value, not in errno.
    const int error = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    int status = 0;
    // A signal can interrupt the wait before the child has ended; then it is simply repeated.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for " + program);
    // A child killed by a signal has no exit status, so WIFEXITED is tested first. Both that and a
    // non-zero status count as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " failed");
}

} // namespace skingen
