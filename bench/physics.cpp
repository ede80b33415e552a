// One physics step of the bike on a level of 2,000 ground edges, beside Box2D stepping a
// comparable bike (a frame and two wheels on sprung joints) over the same ground.
#include "tools/Scenario.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#ifdef BRAMBLETON_HAVE_BOX2D
#include <box2d/box2d.h>
#endif

namespace {

constexpr int FLOOR_POINTS = 2000;
constexpr float FLOOR_STEP = 0.25f;  // file units between floor vertices
constexpr int STEPS_PER_RUN = 300;   // the bike starts again after this many steps

// Floor height at x in file units: gentle waves, y downward.
float FloorY(float x) { return 2.0f + 0.25f * std::sin(x * 0.7f); }

float FloorX(int i) { return -10.0f + FLOOR_STEP * float(FLOOR_POINTS - 1 - i); }

// The room: the wavy floor from right to left, then the two upper corners.
std::string LevelText()
{
    std::string text = "title \"Bench\"\npolygon outer\n";
    char line[64];
    for (int i = 0; i < FLOOR_POINTS; i++) {
        std::snprintf(line, sizeof line, "  %.4f %.4f\n", FloorX(i), FloorY(FloorX(i)));
        text += line;
    }
    std::snprintf(line, sizeof line, "  %.4f -10\n  %.4f -10\nend\n", FloorX(FLOOR_POINTS - 1), FloorX(0));
    text += line;
    std::snprintf(line, sizeof line, "start %.4f %.4f\n", FloorX(40), FloorY(FloorX(40)) - 0.5f);
    text += line;
    return text;
}

// Throttle in pulses so the bike rides rather than rears over.
bool ThrottleAt(int step) { return step % 16 < 5; }

void BM_BrambletonStep(benchmark::State& state)
{
    Scenario scenario(LevelText());
    if (!scenario.loaded) {
        state.SkipWithError("level did not load");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        ScenarioInput in;
        in.throttle = ThrottleAt(step);
        benchmark::DoNotOptimize(scenario.Step(in));
        if (++step == STEPS_PER_RUN) {
            state.PauseTiming();
            scenario.Restart();
            step = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BrambletonStep);

#ifdef BRAMBLETON_HAVE_BOX2D
// Box2D in metres: one file unit is one metre (32 world units).
struct Box2DBike {
    b2World world{b2Vec2(0.0f, 10.0f)};
    b2Body* frame = nullptr;
    b2Body* wheels[2] = {};
    b2WheelJoint* joints[2] = {};

    Box2DBike()
    {
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        std::vector<b2Vec2> points;
        for (int i = FLOOR_POINTS - 1; i >= 0; i--)
            points.push_back(b2Vec2(FloorX(i), FloorY(FloorX(i))));
        b2ChainShape chain;
        chain.CreateChain(points.data(), int32(points.size()), b2Vec2(points.front().x - 1, -10),
                          b2Vec2(points.back().x + 1, -10));
        ground->CreateFixture(&chain, 0.0f);
        Build();
    }

    void Build()
    {
        const float x = FloorX(40), y = FloorY(FloorX(40)) - 0.5f;
        b2BodyDef frameDef;
        frameDef.type = b2_dynamicBody;
        frameDef.position.Set(x + 0.83f, y - 0.6f);
        frame = world.CreateBody(&frameDef);
        b2PolygonShape box;
        box.SetAsBox(0.7f, 0.3f);
        frame->CreateFixture(&box, 1.0f);
        b2CircleShape head;
        head.m_radius = 0.125f;
        head.m_p.Set(0.0f, -0.55f);
        frame->CreateFixture(&head, 0.1f);

        b2CircleShape tyre;
        tyre.m_radius = 12.0f / 32.0f;
        for (int i = 0; i < 2; i++) {
            b2BodyDef wheelDef;
            wheelDef.type = b2_dynamicBody;
            wheelDef.position.Set(x + 1.67f * float(i), y);
            wheels[i] = world.CreateBody(&wheelDef);
            b2FixtureDef fixture;
            fixture.shape = &tyre;
            fixture.density = 1.0f;
            fixture.friction = 0.9f;
            wheels[i]->CreateFixture(&fixture);

            b2WheelJointDef joint;
            joint.Initialize(frame, wheels[i], wheels[i]->GetPosition(), b2Vec2(0.0f, 1.0f));
            b2LinearStiffness(joint.stiffness, joint.damping, 4.0f, 0.7f, frame, wheels[i]);
            joint.enableMotor = i == 1;
            joint.maxMotorTorque = 60.0f;
            joints[i] = static_cast<b2WheelJoint*>(world.CreateJoint(&joint));
        }
    }

    void Restart()
    {
        for (b2Body* b : wheels)
            world.DestroyBody(b);
        world.DestroyBody(frame);
        Build();
    }
};

void BM_Box2DStep(benchmark::State& state)
{
    Box2DBike bike;
    int step = 0;
    for (auto _ : state) {
        bike.joints[1]->SetMotorSpeed(ThrottleAt(step) ? -20.0f : 0.0f);
        bike.world.Step(1.0f / 40.0f, 8, 3);
        benchmark::DoNotOptimize(bike.frame->GetPosition());
        if (++step == STEPS_PER_RUN) {
            state.PauseTiming();
            bike.Restart();
            step = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_Box2DStep);
#endif

// Remembers the time per step of each run for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.iterations > 0)
                perStep[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perStep;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ours = reporter.perStep.find("BM_BrambletonStep");
    auto theirs = reporter.perStep.find("BM_Box2DStep");
    if (ours != reporter.perStep.end() && theirs != reporter.perStep.end() && theirs->second > 0)
        std::printf("step time ratio (ours / Box2D): %.3f\n", ours->second / theirs->second);
    else
        std::printf("Box2D not built in: our step alone\n");
    benchmark::Shutdown();
    return 0;
}
