// Simulated PC: what the shell was asked to start or open, the boxes it showed, and how the user answers
// elevation prompts
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Launched {
    std::string exe;
    std::vector<std::string> args;
    std::string verb;
    bool hidden = false;
};

struct Opened {
    std::string target;
    std::string verb;
    std::string params;
};

struct Box {
    std::string caption;
    std::string text;
};

struct Shell {
    std::vector<Launched> launched;  // every program started, in order
    std::vector<Opened> opened;      // every shell open, in order
    std::vector<Box> boxes;          // every information box shown (each is closed at once), in order
    bool decline_elevation = false;  // the user says no to every elevation prompt
    bool end_refused = false;        // a program waited for is not ended at its time-out (the call fails)
};

void to_json(nlohmann::ordered_json& j, const Shell& v);
void from_json(const nlohmann::ordered_json& j, Shell& v);

}  // namespace sim
