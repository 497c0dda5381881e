/*
 * Releases the records in list order; one without a release function is skipped.
 */
#include "engine/entities/EntityListData.h"

namespace engine {

RecordListData::~RecordListData()
{
    for (Kind512Record& record : records)
        if (record.release)
            record.release(record.data);
}

} // namespace engine
