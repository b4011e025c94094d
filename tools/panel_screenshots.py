#!/usr/bin/env python3
"""Pictures of the web panel for the README: headless Chromium at phone and tablet size, in English
and Chinese, against qelvo-ctl serve on a 16 x 16 simulator with a few named ports, a chosen
destination and a lock.
Usage: tools/panel_screenshots.py [BIN_DIR] [OUT_DIR]   (default build/bin, docs/screenshots)"""
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'server'))
import panel_rig as rig  # noqa: E402

NAMES = {
    'en': {'outputs': ['Projector', 'Stage left', 'Stage right', 'Lobby', 'Recorder',
                       'Stream encoder'],
           'inputs': ['Camera 1', 'Camera 2', 'Camera 3', 'Laptop', 'Media player',
                      'Lectern PC']},
    'zh': {'outputs': ['投影机', '舞台左', '舞台右', '大厅', '录像机', '直播编码器'],
           'inputs': ['摄像机 1', '摄像机 2', '摄像机 3', '笔记本电脑', '媒体播放器', '讲台电脑']},
}
SHOTS = [('phone', rig.PHONE), ('tablet', rig.TABLET)]


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'bin')
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, 'docs', 'screenshots')
    problem = rig.missing_browser()
    if problem:
        print('panel-screenshots: ' + problem, file=sys.stderr)
        return 1
    os.makedirs(out_dir, exist_ok=True)
    bench = rig.Rig(bin_dir, outputs=16, inputs=16)
    try:
        for output, input_ in ((1, 2), (2, 1), (3, 1), (4, 5), (5, 2), (6, 2)):
            bench.device_command('route %d %d' % (input_, output))
        router = bench.router_client()
        router.sendall(b'VIDEO OUTPUT LOCKS:\n3 O\n\n')  # output 4 held by a router panel
        for language in ('en', 'zh'):
            for side in ('outputs', 'inputs'):
                for number, name in enumerate(NAMES[language][side], 1):
                    status, body = bench.api('PUT', '/api/v1/names/%s/%d' % (side, number),
                                             {'name': name})
                    if status != 200:
                        raise RuntimeError('renaming failed: %s' % body)
            for shot, size in SHOTS:
                driver = rig.browser(size, language)
                try:
                    rig.open_panel(driver, bench.url, 16)
                    rig.port(driver, 'output', 1).click()
                    time.sleep(0.5)
                    path = os.path.join(out_dir, 'panel-%s-%s.png' % (shot, language))
                    driver.save_screenshot(path)
                    print('panel-screenshots: ' + path)
                finally:
                    rig.quit_browser(driver)
        router.close()
    finally:
        bench.close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
