#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verify/physics_report.hpp"
#include "check/verify/scene_bodies.hpp"
#include "language/diagnostics.hpp"

namespace check {

// A spring starts far from rest when its length at the start is more than
// this much longer or shorter than its rest length, as a fraction of it.
inline constexpr double far_from_rest = 0.05;

// The values that decide a network's step, with who gives them.
struct Deciding {
    double k = -1.0, damp = 0.0, mass = 0.0;
    std::string spring_source, mass_source;
    bool have_mass = false;
};

// The spring network of one body at the start, in flat arrays, with every
// mass of a known mass and position and every spring of a known k, damp
// and rest length; bodies that springs join are one network.
struct BodyNetwork {
    std::vector<double> positions, masses, stiffness, damping;
    std::vector<double> rest;  // by spring; empty while every spring starts at rest
    std::vector<std::uint32_t> springs;
    // With identities asked for: the object id of each mass and the
    // ordinal of each spring, for what names them; else empty.
    std::vector<Id> objects;
    std::vector<std::uint32_t> ordinals;
    std::uint32_t body = 0;          // the first body it holds, which names it
    std::uint32_t first_spring = 0;  // the ordinal of its first spring
    bool whole = true;               // no mass or spring of it was left out
    Deciding deciding;
};

// Each body's springs that start far from rest: how many, and the farthest.
struct FarFromRest {
    std::uint64_t count = 0;
    double ratio = 1.0;  // the farthest spring's start length over its rest length
    double length = 0.0, rest = 0.0;
    std::uint32_t spring = 0;  // its ordinal
};

// Why a value the step needs is unknown, when no message has said so: a
// field the template does not give, or a block with no template.
struct Silent {
    Line line = 0;  // 0: every unknown value has been reported
    std::string why;
    void note(Line at, std::string text)
    {
        if (line == 0) {
            line = at;
            why = std::move(text);
        }
    }
};

// The networks of a scene's bodies, gathered from the model once for the
// time step, the springs far from rest and the spheres' overlap.
struct SceneNetworks {
    std::vector<BodyNetwork> networks;
    std::vector<std::uint32_t> network_of_body;  // by body
    std::vector<FarFromRest> far;                // by body
    std::vector<double> shortest;                // by body: the least rest length of its springs (of all, for one)
    std::vector<bool> shortest_known;            // by body: every rest length of it is known
    double total_mass = 0.0;
    bool masses_known = true;  // every defined mass has a known mass
    Line heaviest_line = 0;    // of the largest mass
    double heaviest = 0.0;
    double air = 0.0;
    bool air_known = true;
    Silent silent;
};

// With `identities`, each network also lists its masses' object ids and
// its springs' ordinals.
SceneNetworks gather_networks(const Model& model, const SceneBodies& scene, bool identities = false);

// Fills in the total mass, the longest stable time step of each body's
// network and the scene's, the least of them, and warns at the dt line
// when dt is longer than that: the warning names the body that limits the
// step and the values that decide it, its templates' or an object's or a
// spring's own.
void check_time_step(const Model& model, const SceneBodies& scene, const SceneNetworks& networks, PhysicsReport& report,
                     Diagnostics& diagnostics);

// Warns once a body whose springs start far from their rest lengths, at
// the farthest spring's connection, with their count.
void check_far_from_rest(const Model& model, const SceneBodies& scene, const SceneNetworks& networks,
                         Diagnostics& diagnostics);

}  // namespace check
