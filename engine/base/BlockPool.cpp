/*
 * Keeps a chain of zeroed byte blocks that grows at its tail. The constructor works out the
 * default size and makes the first block, NewBlock appends, and FreeAll drops the chain. m_first
 * and each block's next own the blocks, while m_last only points at the tail.
 */
#include "engine/base/BlockPool.h"

#include <cstring>
#include <limits>

namespace engine {

namespace {

constexpr std::int32_t kFreeHeaderBytes = 8;
constexpr std::int64_t kMaxBlockBytes = 16 * 1024 * 1024;

} // namespace

BlockPool::BlockPool(std::int32_t element_size, std::int32_t elements_per_block)
{
    // Computed in 64 bits so that the product cannot wrap before the range check; 100 elements of
    // 12 bytes give 100 × 20 = 2000.
    std::int64_t size =
        static_cast<std::int64_t>(elements_per_block) * (static_cast<std::int64_t>(element_size) + 8);
    // Size 0 makes NewBlock refuse, so such a pool starts without a block.
    m_block_size = size >= kFreeHeaderBytes && size <= kMaxBlockBytes ? static_cast<std::int32_t>(size) : 0;
    NewBlock(-1);
}

BlockPool::~BlockPool()
{
    FreeAll();
}

BlockPool::Block* BlockPool::NewBlock(std::int32_t size)
{
    if (size == -1)
        size = m_block_size;
    if (size < kFreeHeaderBytes || size > kMaxBlockBytes)
        return nullptr;
    auto block = std::make_unique<Block>();
    block->size = size;
    block->bytes = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size));
    block->free_area = block->bytes.get();
    std::int32_t free_bytes = size - kFreeHeaderBytes;
    std::memcpy(block->free_area, &free_bytes, sizeof free_bytes); // next free area stays 0
    m_bytes_allocated += size;
    m_bytes_allocated_again += size;
    ++m_block_count;

    std::unique_ptr<Block>& slot = m_last ? m_last->next : m_first;
    slot = std::move(block);
    m_last = slot.get();
    return m_last;
}

void BlockPool::FreeAll()
{
    // Moving m_first out leaves it null, and with m_last cleared the next NewBlock starts a new
    // chain.
    FreeChain(std::move(m_first));
    m_last = nullptr;
    m_block_count = 0;
}

void BlockPool::FreeChain(std::unique_ptr<Block> block)
{
    // Iteratively, so that a long chain cannot exhaust the stack.
    while (block)
        block = std::move(block->next);
}

std::int32_t BlockPool::FreeBytes(const Block& block)
{
    std::int32_t free_bytes = 0;
    std::memcpy(&free_bytes, block.free_area, sizeof free_bytes);
    return free_bytes;
}

} // namespace engine
