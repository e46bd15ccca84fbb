#include "plugin/Vcsstub.h"

#include <memory>

namespace vorn {

namespace {

// Created on first use so that the registry's own start-up step can register into it.
std::unique_ptr<std::vector<std::string>> Ids;

const std::vector<std::string> kNoIds;

} // namespace

void RegisterVcsId(std::string text) {
    if (!Ids)
        Ids = std::make_unique<std::vector<std::string>>();
    Ids->push_back(std::move(text));
}

const std::vector<std::string>& VcsIds() {
    return Ids ? *Ids : kNoIds;
}

void FreeVcsIds() {
    Ids.reset();
}

} // namespace vorn
