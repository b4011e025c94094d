/*
 * Ties a wall model to the device's dispatch: the constructor makes it the target and passes route
 * reports on to it, read() fills it, and the destructor clears the target before the model goes.
 */
#include "ctl/device_wall.h"

#include "ctl/ctl_device.h"
#include "ctl/ctl_notifier.h"
#include "wall/wall_operations.h"

DeviceWall::DeviceWall(CtlDevice &device)
    : wall(device.device(), device.boards(), device.routing(), device.session().link()),
      m_device(device)
{
    showMessagesOf(wall);
    device.changeTargets([this](DispatchTargets &targets) { targets.wall = &wall; });
    QObject::connect(&device.routing(), &RoutingModel::routeReported, &wall,
                     &WallModel::routeReported);
    wall.buildScreens();
}

DeviceWall::~DeviceWall()
{
    m_device.changeTargets([](DispatchTargets &targets) { targets.wall = nullptr; });
}

bool DeviceWall::read(QString *error, bool *holdsLayout)
{
    ReadWallOperation read(m_device.session(), wall);
    const OperationResult result = DeviceOperation::run(read);
    if (holdsLayout)
        *holdsLayout = result.succeeded();
    // Holding no layout counts as success too; holdsLayout is already false then.
    if (result.succeeded() || read.holdsNoLayout())
        return true;
    *error = result.message;
    return false;
}
