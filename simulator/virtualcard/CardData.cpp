/*
 * Loads card content files whole and gives the folder of the sample content.
 */
#include "CardData.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace CardData {

Bytes ReadFile(const std::filesystem::path& file)
{
    // Binary mode keeps the bytes as stored, without line-end translation.
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot read " + file.string());
    return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::filesystem::path SampleFolder()
{
    return QUILLARINE_SAMPLE_CARD_DATA;
}

} // namespace CardData
