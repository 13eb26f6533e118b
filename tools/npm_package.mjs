// The expectation tools' access to the npm packages they were given: the packages are modules only, so
// their entry points are found in the node_modules folder named on the command line (default
// ./node_modules) and imported from there.
import { readFileSync } from 'fs';
import { join } from 'path';
import { pathToFileURL } from 'url';

export async function load(name) {
    const folder = join(process.argv[2] || 'node_modules', name);
    const manifest = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'));
    const entry = manifest.exports?.['.'];
    const file = (typeof entry === 'string' ? entry : entry?.node || entry?.import) || manifest.main;
    return import(pathToFileURL(join(folder, file)).href);
}
