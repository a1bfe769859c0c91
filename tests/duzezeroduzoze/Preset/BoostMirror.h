#pragma once
// Records shaped like the preset store's, serialised by Boost.Serialization's own text archive:
// an independent writer and reader for the archive tests.

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace BoostMirror {

struct Id
{
    std::string name, bank;
    int32_t instrument = 0;
    std::string designer, legacyType = "Unknown";
    std::vector<std::string> tags;
    bool factory = false, favourite = false;
    std::string comment;
    uint64_t timestamp = 0;
    std::string version;
    uint8_t flagA = 0, flagB = 0, flagC = 0;
    int32_t mode = 0, variation = -1;
    std::vector<int32_t> storeIds;
    std::string extra;
    std::map<std::string, std::string> metadata;

    template <typename Archive>
    void serialize(Archive& ar, unsigned)
    {
        ar & name & bank & instrument & designer & legacyType & tags & factory & favourite & comment & timestamp
            & version & flagA & flagB & flagC & mode & variation & storeIds & extra & metadata;
    }
};

struct Preset
{
    Id id;
    std::vector<Id> children;
    std::vector<std::vector<Id>> grandChildren;
    std::map<std::string, float> values;
    std::map<std::string, std::string> data;

    template <typename Archive>
    void serialize(Archive& ar, unsigned)
    {
        ar & id & children & grandChildren & values & data;
    }
};

struct File
{
    std::string path, contents;

    template <typename Archive>
    void serialize(Archive& ar, unsigned)
    {
        ar & path & contents;
    }
};

} // namespace BoostMirror

BOOST_CLASS_VERSION(BoostMirror::Id, 7)
BOOST_CLASS_VERSION(BoostMirror::Preset, 7)
BOOST_CLASS_VERSION(BoostMirror::File, 1)
// The store's lists of integers carry no class information.
BOOST_CLASS_IMPLEMENTATION(std::vector<int32_t>, boost::serialization::object_serializable)
