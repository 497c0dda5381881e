#pragma once
// The data of the two list kinds of entity: the point list (kind 256) and the record list (kind
// 512). Each is owned by its entity's draw record.

#include "engine/base/BlockPool.h"
#include "engine/entities/PointList.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// Point-list data: the points' pool (items of four ints, 32 per block) and the head of the list.
struct PointListData
{
    std::unique_ptr<BlockPool> pool;
    PointItem* head { nullptr };
};

// One record of a record list; releasing the list calls `release` with `data`.
struct Kind512Record
{
    std::int32_t word0 { 0 };
    void* data { nullptr };
    std::int32_t word2 { 0 };
    void (*release)(void* data) { nullptr };
};

// The records of a record list. Freeing the list calls each record's release function once, so
// the list is never copied.
struct RecordListData
{
    explicit RecordListData(std::vector<Kind512Record> list) : records(std::move(list)) {}
    RecordListData(const RecordListData&) = delete;
    RecordListData& operator=(const RecordListData&) = delete;
    ~RecordListData();

    std::vector<Kind512Record> records;
};

} // namespace engine
