#include <benchmark/benchmark.h>

#include "core/KWScopedDeferNotifications.h"
#include "core/KWValue.h"

#include <array>

namespace
{
using Voices = std::array<int, 5>;

void makeValue (int& out, int n) { out = n; }
void makeValue (Voices& out, int n) { out = { n, 0, 0, 0, 0 }; }

struct Sink : KWListener
{
    long long total = 0;
};

template <typename T>
void connectSink (KWValue<T>& value, Sink& sink)
{
    if constexpr (std::is_same_v<T, int>)
        value.connect (&sink, [&sink] (int v)
                       { sink.total += v; });
    else
        value.connect (&sink, [&sink] (const Voices& v)
                       { sink.total += v[0]; });
}

// A write on the message thread: store, then delivery to one listener at once.
template <typename T>
void SetValueImmediateDelivery (benchmark::State& state)
{
    KWValue<T> value;
    Sink sink;
    connectSink (value, sink);
    T v {};
    int n = 0;

    for (auto _ : state)
    {
        makeValue (v, ++n);
        value.setValue (v, KWValue<T>::notify);
    }

    benchmark::DoNotOptimize (sink.total);
    state.SetItemsProcessed (state.iterations());
}

// A write on a deferring (audio) thread, then the tick that delivers it to one listener.
template <typename T>
void SetValueDeferredThenTick (benchmark::State& state)
{
    KWValue<T> value;
    Sink sink;
    connectSink (value, sink);
    T v {};
    int n = 0;

    for (auto _ : state)
    {
        makeValue (v, ++n);
        {
            KWScopedDeferNotifications defer;
            value.setValue (v, KWValue<T>::notify);
        }
        value.timerCallback();
    }

    benchmark::DoNotOptimize (sink.total);
    state.SetItemsProcessed (state.iterations());
}

// What the audio thread pays per write: store and mark pending, no delivery.
template <typename T>
void SetValueDeferredOnly (benchmark::State& state)
{
    KWValue<T> value;
    T v {};
    int n = 0;
    KWScopedDeferNotifications defer;

    for (auto _ : state)
    {
        makeValue (v, ++n);
        value.setValue (v, KWValue<T>::notify);
    }

    state.SetItemsProcessed (state.iterations());
}
} // namespace

BENCHMARK_TEMPLATE (SetValueImmediateDelivery, int);
BENCHMARK_TEMPLATE (SetValueImmediateDelivery, Voices);
BENCHMARK_TEMPLATE (SetValueDeferredThenTick, int);
BENCHMARK_TEMPLATE (SetValueDeferredThenTick, Voices);
BENCHMARK_TEMPLATE (SetValueDeferredOnly, int);
BENCHMARK_TEMPLATE (SetValueDeferredOnly, Voices);
