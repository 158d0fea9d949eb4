/*
 * Hands out the process's one store, building a SecretServiceStore when shared() finds none. After
 * setShared(nullptr) the next shared() builds a fresh one, while pointers already handed out keep
 * the old store alive.
 */
#include "Overbrow/Platform/SecretStore.h"

#include "Overbrow/Platform/SecretServiceStore.h"

namespace overbrow {

namespace {

std::shared_ptr<SecretStore> &installed() {
    static std::shared_ptr<SecretStore> store;
    return store;
}

} // namespace

std::shared_ptr<SecretStore> SecretStore::shared() {
    std::shared_ptr<SecretStore> &store = installed();
    if (!store)
        store = std::make_shared<SecretServiceStore>();
    return store;
}

void SecretStore::setShared(std::shared_ptr<SecretStore> store) {
    installed() = std::move(store);
}

} // namespace overbrow
