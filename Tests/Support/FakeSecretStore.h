#pragma once

// A keyring in memory, for tests of what keeps its secrets in the user's keyring. Its
// operations finish at once unless the store is held, and each kind can be made to refuse.

#include "Overbrow/Platform/SecretStore.h"

#include <QMap>
#include <QPair>

#include <optional>

namespace testsupport {

class FakeSecretStore : public overbrow::SecretStore {
public:
    using Failure = overbrow::SecretStoreFailure;

    QCoro::Task<std::expected<void, Failure>> write(QString service, QString account,
                                                    QByteArray secret) override {
        ++writes;
        if (refuseWrites)
            co_return std::unexpected(*refuseWrites);
        items.insert({service, account}, secret);
        co_return {};
    }
    QCoro::Task<overbrow::SecretStoreRead> read(QString service, QString account) override {
        ++reads;
        if (refuseReads)
            co_return overbrow::SecretStoreRead{std::nullopt, *refuseReads};
        const auto it = items.constFind({service, account});
        if (it == items.cend())
            co_return overbrow::SecretStoreRead{};
        co_return overbrow::SecretStoreRead{*it, std::nullopt};
    }
    QCoro::Task<std::expected<void, Failure>> remove(QString service, QString account) override {
        ++removes;
        if (refuseRemoves)
            co_return std::unexpected(*refuseRemoves);
        items.remove({service, account});
        co_return {};
    }
    bool has(const QString &service, const QString &account) const override {
        return items.contains({service, account});
    }

    QMap<QPair<QString, QString>, QByteArray> items;
    std::optional<Failure> refuseWrites;
    std::optional<Failure> refuseReads;
    std::optional<Failure> refuseRemoves;
    int writes = 0;
    int reads = 0;
    int removes = 0;
};

} // namespace testsupport
