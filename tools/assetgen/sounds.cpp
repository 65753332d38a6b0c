// The game's sound effects, made by a small synthesiser: oscillators, filtered noise
// and decaying envelopes, mixed in floating point and written as 16-bit mono WAV.
#include "assets.h"

#include "noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

const int RATE = 22050;                 // samples per second
const float TWO_PI = 6.2831853f;

using Wave = std::vector<float>;        // samples -1..1

static Wave silence(float seconds)
{
    return Wave(static_cast<size_t>(seconds * RATE), 0.0f);
}

static float time_of(size_t i)
{
    return static_cast<float>(i) / RATE;
}

// One-pole low-pass filter: smooths noise into a rumble below cutoff (Hz).
struct LowPass {
    float k, state = 0.0f;

    explicit LowPass(float cutoff) : k(1.0f - std::exp(-TWO_PI * cutoff / RATE)) {}
    float operator()(float in) { return state += k * (in - state); }
};

// Adds noise filtered below cutoff, shaped by a sharp attack and an exponential decay.
static void add_noise_burst(Wave &w, Rng &rng, float cutoff, float gain, float decay, float start = 0.0f)
{
    LowPass filter(cutoff);
    for (size_t i = static_cast<size_t>(start * RATE); i < w.size(); ++i) {
        const float t = time_of(i) - start;
        const float attack = std::min(1.0f, t / 0.003f);
        w[i] += filter(rng.symmetric()) * gain * attack * std::exp(-t / decay);
    }
}

// Adds a sine whose pitch slides from f0 to f1 (Hz) over the sound: the body of a boom.
static void add_falling_tone(Wave &w, float f0, float f1, float gain, float decay)
{
    float phase = 0.0f;
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = time_of(i);
        const float f = f1 + (f0 - f1) * std::exp(-t / (decay * 0.6f));
        phase += TWO_PI * f / RATE;
        w[i] += std::sin(phase) * gain * std::min(1.0f, t / 0.004f) * std::exp(-t / decay);
    }
}

// Scales the loudest sample to peak and fades the last moments to silence, so a
// sound ends without a click.
static void finish(Wave &w, float peak, float fade_seconds)
{
    float loudest = 0.0f;
    for (float s : w)
        loudest = std::max(loudest, std::fabs(s));
    const size_t fade = static_cast<size_t>(fade_seconds * RATE);
    for (size_t i = 0; i < w.size(); ++i) {
        const size_t left = w.size() - i;
        w[i] *= (loudest > 0.0f ? peak / loudest : 0.0f) * (left < fade ? float(left) / float(fade) : 1.0f);
    }
}

static void put16(FILE *f, uint32_t v)
{
    fputc(static_cast<int>(v & 0xff), f);
    fputc(static_cast<int>((v >> 8) & 0xff), f);
}

static void put32(FILE *f, uint32_t v)
{
    put16(f, v & 0xffff);
    put16(f, v >> 16);
}

static void write_wav(const std::string &path, const Wave &w)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    const uint32_t bytes = static_cast<uint32_t>(w.size() * 2);
    fputs("RIFF", f);
    put32(f, 36 + bytes);
    fputs("WAVEfmt ", f);
    put32(f, 16);
    put16(f, 1);                        // PCM
    put16(f, 1);                        // mono
    put32(f, RATE);
    put32(f, RATE * 2);                 // bytes per second
    put16(f, 2);                        // bytes per sample frame
    put16(f, 16);                       // bits per sample
    fputs("data", f);
    put32(f, bytes);
    for (float s : w)
        put16(f, static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
    if (fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
}

// A shot that came down in the field or struck the wall: a short dull thud.
void write_crump(const std::string &path)
{
    Rng rng(301);
    Wave w = silence(0.9f);
    add_noise_burst(w, rng, 500.0f, 1.0f, 0.16f);
    add_noise_burst(w, rng, 2500.0f, 0.25f, 0.02f);
    add_falling_tone(w, 95.0f, 38.0f, 0.8f, 0.22f);
    finish(w, 0.85f, 0.05f);
    write_wav(path, w);
}

// Scattered crackles of debris after the blast: short bright bursts, fewer as time goes on.
static void add_crackles(Wave &w, Rng &rng, int count, float until)
{
    for (int i = 0; i < count; ++i) {
        const float at = 0.05f + until * rng.uniform() * rng.uniform();
        add_noise_burst(w, rng, 3000.0f, 0.15f + 0.2f * rng.uniform(), 0.012f, at);
    }
}

// A cannon destroyed: a big explosion that rolls on for two seconds.
void write_destroy(const std::string &path)
{
    Rng rng(302);
    Wave w = silence(2.2f);
    add_noise_burst(w, rng, 4000.0f, 0.6f, 0.03f);
    add_noise_burst(w, rng, 300.0f, 1.6f, 0.55f);
    add_noise_burst(w, rng, 90.0f, 2.5f, 0.9f);
    add_falling_tone(w, 70.0f, 28.0f, 0.7f, 0.6f);
    add_crackles(w, rng, 40, 1.3f);
    finish(w, 0.92f, 0.25f);
    write_wav(path, w);
}

// Adds a quieter copy of the wave delay seconds later: the boom's echo off the field.
static void add_echo(Wave &w, float delay, float gain)
{
    const size_t d = static_cast<size_t>(delay * RATE);
    for (size_t i = w.size(); i-- > d;)
        w[i] += w[i - d] * gain;
}

// Firing: a sharp crack and a deep boom with a short echo.
void write_fire(const std::string &path)
{
    Rng rng(303);
    Wave w = silence(1.2f);
    add_noise_burst(w, rng, 3000.0f, 0.9f, 0.025f);
    add_noise_burst(w, rng, 400.0f, 1.3f, 0.22f);
    add_falling_tone(w, 130.0f, 45.0f, 0.9f, 0.25f);
    add_echo(w, 0.14f, 0.35f);
    finish(w, 0.9f, 0.1f);
    write_wav(path, w);
}

// The adjust sound loops while a button is held, so every part of it repeats exactly
// once per loop: whole-hertz tones and clicks placed modulo the loop's length.
const float GEARS_SECONDS = 1.0f;

static void add_whirr(Wave &w)
{
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = time_of(i);
        const float wobble = 0.8f + 0.2f * std::sin(TWO_PI * 6.0f * t);
        float buzz = 0.0f;
        for (int h = 1; h <= 6; ++h)
            buzz += std::sin(TWO_PI * 55.0f * h * t) / h;
        w[i] += 0.22f * buzz * wobble + 0.12f * std::sin(TWO_PI * 220.0f * t);
    }
}

// Noise filtered around the loop twice, so its end flows into its start.
static void add_grind(Wave &w, Rng &rng)
{
    Wave raw(w.size());
    for (float &s : raw)
        s = rng.symmetric();
    LowPass filter(900.0f);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < w.size(); ++i) {
            const float s = filter(raw[i]);
            if (pass == 1)
                w[i] += s * 0.18f;
        }
}

// Clicks of the gear teeth, placed between the loop's ends so that none starts on them.
static void add_ratchet(Wave &w, Rng &rng, int clicks)
{
    const size_t spacing = w.size() / static_cast<size_t>(clicks);
    for (int c = 0; c < clicks; ++c) {
        LowPass filter(2500.0f);
        const float gain = 0.35f + 0.15f * rng.uniform();
        for (size_t j = 0; j < 600; ++j) {
            const float t = time_of(j);
            w[(c * spacing + spacing / 2 + j) % w.size()] += filter(rng.symmetric()) * gain * std::exp(-t / 0.006f);
        }
    }
}

void write_gears(const std::string &path)
{
    Rng rng(304);
    Wave w = silence(GEARS_SECONDS);
    add_whirr(w);
    add_grind(w, rng);
    add_ratchet(w, rng, 18);
    finish(w, 0.5f, 0.0f);
    write_wav(path, w);
}

// Pointer entering a menu item: a short rising blip.
void write_hover(const std::string &path)
{
    Wave w = silence(0.09f);
    float phase = 0.0f;
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = time_of(i);
        phase += TWO_PI * (700.0f + 7000.0f * t) / RATE;
        const float envelope = std::min(1.0f, t / 0.004f) * std::exp(-t / 0.03f);
        w[i] = (std::sin(phase) + 0.3f * std::sin(2.0f * phase)) * envelope;
    }
    finish(w, 0.5f, 0.015f);
    write_wav(path, w);
}
