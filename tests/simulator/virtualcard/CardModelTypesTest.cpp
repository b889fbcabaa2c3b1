// The card models registered for quillarine-virtual-card: one for each family of the card
// table, each made from the command line's options with one of its family's ATRs.
#include "CardModelTypes.h"
#include "CardData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<std::string> AtrsOf(const CardFamily* family)
{
    std::vector<std::string> atrs;
    for (const CardProfile& profile : CardProfiles) {
        if (profile.family == family)
            atrs.emplace_back(profile.atr);
    }
    return atrs;
}

TEST(CardModelTypesTest, EveryFamilyOfTheCardTableHasAModel)
{
    const std::vector<CardModelType>& types = CardModelTypes::All();
    for (const CardProfile& profile : CardProfiles) {
        EXPECT_TRUE(std::ranges::any_of(types, [&profile](const CardModelType& type) {
            return type.family == profile.family;
        })) << profile.atr;
    }
    ASSERT_FALSE(types.empty());
    // The default, listed first, plays the table's first card.
    EXPECT_EQ(types.front().family, CardProfiles.front().family);
}

TEST(CardModelTypesTest, EachModelTakesItsFamilysAtrUnlessGivenOne)
{
    ProgramOptions options;
    options.dataFolder = CardData::SampleFolder();
    options.pkiFolder = QUILLARINE_PKI_DIR;
    for (const CardModelType& type : CardModelTypes::All()) {
        SCOPED_TRACE(std::string(type.name));
        EXPECT_EQ(CardModelTypes::Named(type.name), &type);
        options.model = &type;
        options.atr.reset();
        if (type.check) {
            EXPECT_NO_THROW(type.check(options));
        }
        EXPECT_THAT(AtrsOf(type.family), testing::Contains(ToHex(type.make(options)->Atr(), "")));
        options.atr = Hex("3B 02 14 50");
        EXPECT_EQ(type.make(options)->Atr(), *options.atr);
    }
    EXPECT_EQ(CardModelTypes::Named("ticket"), nullptr);
}

} // namespace
