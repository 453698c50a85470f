#pragma once
// Test classes register themselves here; the one main runs them all.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace halveron::testing {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& test_classes();

template <class T>
struct RegisterTest {
  RegisterTest() {
    test_classes().push_back([] { return std::make_unique<T>(); });
  }
};

}  // namespace halveron::testing

#define HALVERON_DESKTOP_TEST(Class) static const halveron::testing::RegisterTest<Class> register_##Class;
