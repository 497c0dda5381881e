#pragma once
// A pool of fixed-size items allocated in blocks (the point lists keep their items in one).
// Each block is a header {block size, free area, next block} and its bytes, all zero, whose first
// 8 bytes head the block's one free area {free bytes = block size − 8, next free area = none}.
// Freeing the pool frees every block.

#include <cstdint>
#include <memory>

namespace engine {

class BlockPool
{
public:
    struct Block
    {
        std::int32_t size { 0 };
        std::unique_ptr<std::uint8_t[]> bytes;
        std::uint8_t* free_area { nullptr };
        std::unique_ptr<Block> next;
    };

    // Blocks of elements_per_block × (element_size + 8) bytes; the first block is made at once.
    BlockPool(std::int32_t element_size, std::int32_t elements_per_block);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A new zeroed block of `size` bytes (-1: the pool's block size) at the end of the chain; null
    // for a size below 8 or above the pool's limit.
    Block* NewBlock(std::int32_t size);
    // Frees every block.
    void FreeAll();

    std::int32_t bytes_allocated() const { return m_bytes_allocated; }
    std::int32_t block_size() const { return m_block_size; }
    std::int32_t block_count() const { return m_block_count; }
    const Block* first_block() const { return m_first.get(); }

    // Free bytes recorded in a block's free-area header.
    static std::int32_t FreeBytes(const Block& block);

private:
    static void FreeChain(std::unique_ptr<Block> block);

    std::int32_t m_bytes_allocated { 0 };
    std::int32_t m_bytes_allocated_again { 0 };
    std::int32_t m_block_size { 0 };
    std::int32_t m_block_count { 0 };
    std::unique_ptr<Block> m_first;
    Block* m_last { nullptr };
};

} // namespace engine
