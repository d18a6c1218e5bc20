/*
 * Joins the two constants afresh on each call.
 */
#include "app/src/core/product.h"

namespace core {

std::string user_agent() { return std::string(PRODUCT) + "/" + std::string(VERSION); }

}  // namespace core
