/*
 * Joins PRODUCT and VERSION with a slash, building a new string per call.
 */
#include "product.h"

namespace shell {

std::string user_agent() { return std::string(PRODUCT) + "/" + std::string(VERSION); }

}  // namespace shell
